// The migrationstate library. Its classes are added to this folder.
