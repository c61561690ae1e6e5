// Text: the font atlas's alpha times the text colour, blended over the
// scene, without lighting or culling.
Shader "GUI/Text Shader" {
Properties {
    _MainTex ("Font Texture", 2D) = "white" { }
    _Color ("Text Color", Color) = (1,1,1,1)
}

SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
    Lighting Off
    Cull Off
    ZWrite Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine constant, texture alpha * constant
        }
    }
}
}
