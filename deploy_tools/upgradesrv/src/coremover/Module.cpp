// The coremover library. Its classes are added to this folder.
