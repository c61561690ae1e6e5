// Immediate-mode GUI text: the text colour with the font atlas's alpha,
// blended over the screen and cut by the GUI clip texture.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
    _MainTex ("Texture", 2D) = "white" { }
    _Color ("Text Color", Color) = (1,1,1,1)
}

SubShader {
    Tags { "ForceSupported" = "True" }
    Lighting Off
    Blend SrcAlpha OneMinusSrcAlpha
    Cull Off
    ZWrite Off
    ZTest Always
    Fog { Mode Off }
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine constant, texture alpha * constant
        }
        SetTexture [_GUIClipTexture] {
            Matrix [_GUIClipTextureMatrix]
            combine previous, previous * texture alpha
        }
    }
}
}
