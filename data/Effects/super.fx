// The smart bomb's flash over the whole screen: the quad's vertex colour
// (white, its alpha the flash) tinted a cold blue and held to two thirds,
// added onto the frame, so the scene stays in sight through it.
technique main {
    pass p0 {
        Lighting = false;
        ZEnable = false; ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = One;
        AlphaTestEnable = false;
        TextureFactor = {0.75, 0.85, 1.0, 0.66};
        ColorOp[0] = Modulate; ColorArg1[0] = Diffuse; ColorArg2[0] = TFactor;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Diffuse; AlphaArg2[0] = TFactor;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
