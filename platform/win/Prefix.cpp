// Prefix and path mapping.
