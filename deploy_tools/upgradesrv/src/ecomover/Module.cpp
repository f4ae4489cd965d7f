// The ecomover library. Its classes are added to this folder.
