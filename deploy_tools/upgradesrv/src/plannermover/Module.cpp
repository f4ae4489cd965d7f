// The plannermover library. Its classes are added to this folder.
