#version 450 core
// Directional shadow pass, fragment stage: depth only.

void main() {}
