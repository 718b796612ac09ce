// Foliage: as holey.fx with a lower cut-off, so thin leaves keep their
// edges at a distance, and twice the lit colour for the bright canopy.
texture tex0;

technique main {
    pass p0 {
        Lighting = true;
        CullMode = None;
        AlphaBlendEnable = false;
        AlphaTestEnable = true; AlphaRef = 96; AlphaFunc = GreaterEqual;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate2x; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Texture;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = Linear;
    }
}
