// GUI textures: the texture times the vertex colour, blended over the
// screen, without lighting, depth or culling.
Shader "Hidden/Internal-GUITexture" {
Properties {
    _MainTex ("Texture", 2D) = "white" { }
}

SubShader {
    Tags { "ForceSupported" = "True" "Queue" = "Overlay" }
    Lighting Off
    Blend SrcAlpha OneMinusSrcAlpha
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
        SetTexture [_MainTex] {
            combine texture * primary
        }
    }
}
}
