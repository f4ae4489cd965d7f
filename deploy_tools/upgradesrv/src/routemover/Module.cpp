// The routemover library. Its classes are added to this folder.
