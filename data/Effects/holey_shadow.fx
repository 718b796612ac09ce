// The ground shadow of a model with holes: darkens the ground as shad.fx
// does, but only where the model's texture is solid.
texture tex0;

technique main {
    pass p0 {
        Lighting = false;
        ZWriteEnable = false;
        CullMode = None;
        DepthBias = -0.0002;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        TextureFactor = 0x60000000;
        // Alpha = texture alpha × 0.375: solid texels give 96, holes 0.
        AlphaTestEnable = true; AlphaRef = 48; AlphaFunc = Greater;
        Texture[0] = <tex0>;
        ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = TFactor;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
