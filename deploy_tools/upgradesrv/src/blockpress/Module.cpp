// The blockpress library. Its classes are added to this folder.
