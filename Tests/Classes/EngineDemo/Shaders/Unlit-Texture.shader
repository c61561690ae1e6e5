// The demo's unlit texture shader for sprites and unlit meshes: the
// texture times the vertex colour, alpha-blended, no lighting.
Shader "Demo/Unlit Texture" {
Properties {
    _MainTex ("Base (RGB) Trans (A)", 2D) = "white" { }
}

SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
    Lighting Off
    ZWrite Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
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
