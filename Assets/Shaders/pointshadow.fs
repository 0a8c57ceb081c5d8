#version 450 core
// Point shadow pass, fragment stage: distance to the light over the far plane, as depth.

in vec4 fragPosition;

uniform vec3 lightPos;
uniform float far_plane;

void main() {
  gl_FragDepth = length(fragPosition.xyz - lightPos) / far_plane;
}
