// Menu and display windows, buttons and text in pixel coordinates: the
// interface texture times the vertex colour, blended by its alpha, texel
// for texel (nearest texel, no mip levels).
texture tex0;

technique main {
    pass p0 {
        Lighting = false;
        ZEnable = false; ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
        MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
    }
}
