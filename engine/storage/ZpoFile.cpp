// The file primitives of the storage layer.
