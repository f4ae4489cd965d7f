// The numberingmover library. Its classes are added to this folder.
