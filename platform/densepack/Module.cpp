// The densepack stand-in. Its functions are added to this folder.
