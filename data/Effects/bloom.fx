// The glow's first step, over the frame copied into the small target: keeps
// only what is brighter than the threshold and spreads it sideways. The
// second step (bloom2.fx) spreads it up and down: two rows of nine taps
// cost far less than one square of the same reach.
texture tex0;  // the frame, 256 x 192

pixelshader bright = glsl {
    vec3 Bright(vec3 colour)
    {
        float luma = dot(colour, vec3(0.299, 0.587, 0.114));
        // Scaled by how far the pixel rises above the threshold, so the
        // glow fades in rather than switching on.
        return colour * (max(luma - 0.6, 0.0) / max(luma, 0.001) * 2.0);
    }

    void main()
    {
        // Taps two texels apart, Gaussian weights, sigma 4.5 texels.
        vec3 sum = vec3(0.0);
        float total = 0.0;
        for (int i = -4; i <= 4; ++i) {
            float offset = float(i) * 2.0;
            float weight = exp(-offset * offset / 40.5);
            sum += Bright(texture(u_tex0, v_tex0 + vec2(offset / 256.0, 0.0)).rgb) * weight;
            total += weight;
        }
        o_color = vec4(sum / total, 1.0);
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
