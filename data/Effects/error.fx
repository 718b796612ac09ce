// What an effect that does not compile is drawn with: flat magenta, unlit,
// so that it cannot be missed. It takes no textures.
technique main {
    pass p0 {
        Lighting = false;
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        TextureFactor = 0xffff00ff;
        Texture[0] = null;
        ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = TFactor;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
