// The filemover library. Its classes are added to this folder.
