// Nothing of its own: the target only compiles the window tests' common headers.
