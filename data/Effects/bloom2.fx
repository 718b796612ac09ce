// The glow's second step: a wide soft blur of the bright parts, which the
// renderer then adds onto the whole screen.
texture tex0;  // the bright pass, 256 x 192

pixelshader blur = glsl {
    void main()
    {
        // 7 x 7 bilinear taps three texels apart cover about 18 x 18
        // texels; Gaussian weights, sigma 4.5 texels.
        const vec2 texel = vec2(1.0 / 256.0, 1.0 / 192.0);
        vec3 sum = vec3(0.0);
        float total = 0.0;
        for (int y = -3; y <= 3; ++y) {
            for (int x = -3; x <= 3; ++x) {
                vec2 offset = vec2(float(x), float(y)) * 3.0;
                float weight = exp(-dot(offset, offset) / 40.5);
                sum += texture(u_tex0, v_tex0 + offset * texel).rgb * weight;
                total += weight;
            }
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
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        PixelShader = blur;
    }
}
