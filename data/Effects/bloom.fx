// The glow's first step: keeps only what is brighter than the threshold,
// from the frame copied into the small target.
texture tex0;  // the frame, 256 x 192

pixelshader bright = glsl {
    void main()
    {
        vec3 colour = texture(u_tex0, v_tex0).rgb;
        float luma = dot(colour, vec3(0.299, 0.587, 0.114));
        // Scaled by how far the pixel rises above the threshold, so the
        // glow fades in rather than switching on.
        float above = max(luma - 0.6, 0.0) / max(luma, 0.001);
        o_color = vec4(colour * above * 2.0, 1.0);
    }
};

technique bright_pass {
    pass p0 {
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        PixelShader = bright;
    }
}
