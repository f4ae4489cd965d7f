// The flowdefmover library. Its classes are added to this folder.
