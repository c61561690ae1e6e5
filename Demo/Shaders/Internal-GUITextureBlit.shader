// Immediate-mode GUI textures copied as they are: the texture times the
// vertex colour, unblended, cut by the GUI clip texture's alpha.
Shader "Hidden/Internal-GUITextureBlit" {
Properties {
    _MainTex ("Texture", 2D) = "white" { }
}

SubShader {
    Tags { "ForceSupported" = "True" }
    Lighting Off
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
        SetTexture [_GUIClipTexture] {
            Matrix [_GUIClipTextureMatrix]
            combine previous, previous * texture alpha
        }
    }
}
}
