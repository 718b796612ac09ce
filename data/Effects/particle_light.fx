// The flash of a blast: a big soft glow added onto everything behind it,
// its vertex alpha fading it out; no depth test, so the flash lights what
// stands in front of the fireball too.
texture tex0;

technique main {
    pass p0 {
        Lighting = false;
        ZEnable = false; ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = One;
        AlphaTestEnable = false;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
    }
}
