// The sealmover library. Its classes are added to this folder.
