// The schemaaudit library. Its classes are added to this folder.
