// The game's textured quad: the sheet texture times the material's colour
// (white unless set: the sheet as it stands), blended over what is behind,
// unlit, both faces drawn so a quad reads the same from either side. The
// screen fader is such a quad with no texture, its colour faded.
Shader "Game/Textured Quad" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _MainTex ("Sheet (RGBA)", 2D) = "white" { }
}

SubShader {
    Tags { "Queue" = "Transparent" }
    Lighting Off
    ZWrite Off
    Cull Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine texture * constant
        }
    }
}
}
