// The settingsmover library. Its classes are added to this folder.
