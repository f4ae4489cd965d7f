// The legacymodel library. Its classes are added to this folder.
