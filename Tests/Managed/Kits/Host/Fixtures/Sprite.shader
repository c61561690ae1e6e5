// The kit tests' sprite material: the atlas times the vertex colour,
// alpha-blended, unlit, both faces.
Shader "Sprite Vertex Colour" {
Properties {
    _MainTex ("Atlas", 2D) = "white" { }
}

SubShader {
    Pass {
        Cull Off
        Lighting Off
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        BindChannels {
            Bind "vertex", vertex
            Bind "texcoord", texcoord
            Bind "color", color
        }
        SetTexture [_MainTex] {
            combine texture * primary
        }
    }
}
}
