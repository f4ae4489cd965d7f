// The runnerlib stand-in. Its functions are added to this folder.
