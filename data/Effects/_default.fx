// The effect of every model whose own effect file is missing: lit by the
// device's lights, the first texture modulated by the lit colour.
texture tex0;

technique main {
    pass p0 {
        Lighting = true;
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Texture;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = Linear;
    }
}
