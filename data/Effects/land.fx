// The terrain: the level's colour map over the whole field (first texture
// coordinates) and two detail maps tiled by the second coordinates, the
// second at a quarter of the first's frequency so the tiling does not show.
texture tex0;  // colour
texture tex1;  // detail 1
texture tex2;  // detail 2

pixelshader terrain = glsl {
    void main()
    {
        vec3 colour = texture(u_tex0, v_tex0).rgb;
        vec3 detail = mix(texture(u_tex1, v_tex1).rgb, texture(u_tex2, v_tex1 * 0.25).rgb, 0.5);
        // Detail maps average mid grey: twice them keeps the colour's level.
        vec3 lit = colour * detail * 2.0 * v_diffuse.rgb + v_specular.rgb;
        o_color = vec4(clamp(lit, 0.0, 1.0), 1.0);
    }
};

technique main {
    pass p0 {
        Lighting = true;
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        Texture[0] = <tex0>; Texture[1] = <tex1>; Texture[2] = <tex2>;
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = Linear;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        MinFilter[1] = Linear; MagFilter[1] = Linear; MipFilter[1] = Linear;
        MinFilter[2] = Linear; MagFilter[2] = Linear; MipFilter[2] = Linear;
        PixelShader = terrain;
    }
}
