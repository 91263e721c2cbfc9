// An empty function with external linkage, so this translation unit defines one symbol.
void tide_pch_anchor() {}
