// The game's textured quad: the sheet texture as it stands, unlit, both
// faces drawn so a quad reads the same from either side.
Shader "Game/Textured Quad" {
Properties {
    _MainTex ("Sheet (RGB)", 2D) = "white" { }
}

SubShader {
    Lighting Off
    Fog { Mode Off }
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            combine texture
        }
    }
}
}
