// Lens flares: the flare texture times the vertex colour, added to the
// screen over everything, without lighting, depth or culling.
Shader "Hidden/Internal-Flare" {
SubShader {
    Tags { "ForceSupported" = "True" "Queue" = "Overlay" }
    Lighting Off
    Blend One One
    Cull Off
    ZWrite Off
    ZTest Always
    Fog { Mode Off }
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_FlareTexture] {
            combine texture * primary
        }
    }
}
}
