texture tex0; texture tex1;
vertexshader v = glsl { void main() { gl_Position = vec4(a_position.xyz, 1.0); } };
technique a {
  pass p0 {
    ZFunc = 4; ColorWriteEnable = Red | Alpha; Ambient = {1, 0.5, 0};
    ColorArg1[1] = Texture | Complement | AlphaReplicate; Texture[1] = (tex1);
    MaterialEmissive = {0, 0, 0, 1}; MaterialPower = 2.5e1; LightEnable[29] = TRUE;
    VertexShader = v; PixelShader = null; DepthBias = -.5f; BorderColor[7] = 0xff00ff00;
  }
}
technique b { pass { } }
