// Expansion-card file calls over a folder of the prefix.
