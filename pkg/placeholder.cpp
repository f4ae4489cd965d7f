// Placeholder unit: replaced as the panel packages are added.
