// Glowing sprites: unlit, added to what lies behind, no depth writes.
texture tex0;

technique main {
    pass p0 {
        Lighting = false;
        CullMode = None;
        ZWriteEnable = false;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = One;
        AlphaTestEnable = false;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
        MinFilter[0] = Linear; MagFilter[0] = Linear;
    }
}
