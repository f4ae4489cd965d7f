// The hostcore stand-in. Its functions are added to this folder.
