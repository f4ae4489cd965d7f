// The accessmover library. Its classes are added to this folder.
