:name "sky"
:input vec2 vScreen
:output vec4 GBufferTargetA
SHADER {
  vec3 horizon = vec3(0.35, 0.25, 0.3);
  vec3 zenith = vec3(0.05, 0.05, 0.15);
  GBufferTargetA = vec4(mix(horizon, zenith, vScreen.y * 0.5 + 0.5), 1.0);
}
