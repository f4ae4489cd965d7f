// The carrierlib stand-in. Its functions are added to this folder.
