// Halos: the vertex colour times the global falloff texture, added to the
// screen, without lighting, depth writes or culling. The falloff is an
// alpha texture, so it weighs the colour through the blend.
Shader "Hidden/Internal-Halo" {
SubShader {
    Tags { "ForceSupported" = "True" "Queue" = "Transparent" }
    Lighting Off
    Blend SrcAlpha One
    Cull Off
    ZWrite Off
    Fog { Mode Off }
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_HaloFalloff] {
            combine primary, texture
        }
    }
}
}
