// The glow's second step: spreads the bright parts up and down (bloom.fx
// spread them sideways); the renderer then adds the result onto the whole
// screen.
texture tex0;  // the first step's result, 256 x 192

pixelshader blur = glsl {
    void main()
    {
        // Taps two texels apart, Gaussian weights, sigma 4.5 texels; a
        // little stronger than the first step left it.
        vec3 sum = vec3(0.0);
        float total = 0.0;
        for (int i = -4; i <= 4; ++i) {
            float offset = float(i) * 2.0;
            float weight = exp(-offset * offset / 40.5);
            sum += texture(u_tex0, v_tex0 + vec2(0.0, offset / 192.0)).rgb * weight;
            total += weight;
        }
        o_color = vec4(sum / total * 1.5, 1.0);
    }
};

technique blur {
    pass p0 {
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        CullMode = None;
        Texture[0] = <tex0>;
        MinFilter[0] = Point; MagFilter[0] = Point; MipFilter[0] = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        PixelShader = blur;
    }
}
