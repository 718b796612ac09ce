// Ground shadows: the shadow layer flattens the model onto the ground, and
// this darkens what lies there. No textures.
technique main {
    pass p0 {
        Lighting = false;
        ZWriteEnable = false;
        CullMode = None;
        DepthBias = -0.0002;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        TextureFactor = 0x60000000;
        Texture[0] = null;
        ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = TFactor;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
