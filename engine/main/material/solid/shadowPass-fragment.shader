:name "shadow fragment"
// Only depth is written.
SHADER {}
